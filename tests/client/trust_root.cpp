// Adds a test certificate authority to the Wine prefix's trusted roots, or
// takes it out again, so that the e-mail tests' TLS servers can be checked
// as a real one would be.
//   trust_root add|remove CERT.der
// Exit code 0 when done.
#include <windows.h>
#include <wincrypt.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "add") != 0 && std::strcmp(argv[1], "remove") != 0)) {
        std::fprintf(stderr, "usage: trust_root add|remove CERT.der\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[2], "rb");
    if (!f) {
        std::fprintf(stderr, "trust_root: cannot open %s\n", argv[2]);
        return 1;
    }
    std::vector<BYTE> der;
    BYTE buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;)
        der.insert(der.end(), buffer, buffer + n);
    std::fclose(f);

    HCERTSTORE root = CertOpenStore(CERT_STORE_PROV_SYSTEM_A, 0, 0, CERT_SYSTEM_STORE_LOCAL_MACHINE, "Root");
    if (!root) {
        std::fprintf(stderr, "trust_root: cannot open the Root store (%lu)\n", GetLastError());
        return 1;
    }
    BOOL ok;
    if (std::strcmp(argv[1], "add") == 0) {
        ok = CertAddEncodedCertificateToStore(root, X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()),
                                              CERT_STORE_ADD_REPLACE_EXISTING, nullptr);
    } else {
        PCCERT_CONTEXT wanted =
            CertCreateCertificateContext(X509_ASN_ENCODING, der.data(), static_cast<DWORD>(der.size()));
        PCCERT_CONTEXT found =
            wanted ? CertFindCertificateInStore(root, X509_ASN_ENCODING, 0, CERT_FIND_EXISTING, wanted, nullptr)
                   : nullptr;
        ok = found ? CertDeleteCertificateFromStore(found) : wanted != nullptr;  // nothing to take out is done too
        if (wanted)
            CertFreeCertificateContext(wanted);
    }
    if (!ok)
        std::fprintf(stderr, "trust_root: %s failed (%lu)\n", argv[1], GetLastError());
    CertCloseStore(root, 0);
    return ok ? 0 : 1;
}
