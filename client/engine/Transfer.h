// The transfers of one stream: its packets written to the server or its test
// file and read back, each timed into the stream's timing entries.
#pragma once

#include <windows.h>

#include <string>

int testWriteStream(int& stream);
int testReadStream(int& stream);
DWORD WINAPI testWriteThread(LPVOID stream);
DWORD WINAPI testReadThread(LPVOID stream);
DWORD WINAPI testCacheDropThread(LPVOID stream);
void testCacheDropFile(const std::string& name);

// Opens a stream's test file for reading and writing (created when missing,
// never truncated, not shared); the system's error code on failure.
DWORD testFileOpen(int stream);
// The same with the creation disposition given (CREATE_NEW: only where no
// such file exists yet).
DWORD testFileOpenAs(int stream, DWORD disposition);
void testFileClose(int stream);
void testFilesCloseAll();

// The bytes of one packet that cross: K whole chunks, or the packet itself.
long long testPacketBytes();
