/*
 * Keeps the licence agreement as a constant table of headed paragraphs in display order. The table
 * is handed out as a read-only span, so each help window renders it in its own way without copying
 * it.
 */
#include "licence.h"

namespace {

// The first and last entries have an empty heading, so they show as bare paragraphs: the opening
// notice before the numbered sections and the closing line after them. The double blanks between
// sentences are part of the text as shown.
constexpr LicenceSection kSections[] = {
    {"", "Please read this agreement carefully.  By installing or using Tarnwell and TWL Server (the \"Software\") "
         "you accept its terms.  If you do not accept them, do not install or use the Software."},
    {"1. Grant of license",
     "Kestrova grants you a non-exclusive, non-transferable license to install and use the Software on any number "
     "of computers of your own or of your organisation, for measuring the throughput of networks and drives."},
    {"2. Restrictions",
     "You may not sell, rent or lease the Software, nor distribute modified copies of it.  You may not reverse "
     "engineer, decompile or disassemble the Software, except as far as the law allows it despite this "
     "restriction."},
    {"3. Copyright",
     "The Software is owned by Kestrova and protected by copyright law and international treaties.  This agreement "
     "grants you no rights to the names or trademarks of Kestrova."},
    {"4. Use on networks",
     "The Software sends test data to the folders and servers that you choose.  You are responsible for having the "
     "permission of the owners of those networks, folders and computers."},
    {"5. No warranty",
     "The Software is provided \"as is\", without warranty of any kind, express or implied, including the "
     "warranties of merchantability and fitness for a particular purpose.  The whole risk as to the results and the "
     "performance of the Software is yours."},
    {"6. Limitation of liability",
     "In no event shall Kestrova be liable for any damages whatsoever (including loss of data, loss of business "
     "profits or business interruption) arising out of the use of or the inability to use the Software, even if "
     "Kestrova has been advised of the possibility of such damages."},
    {"7. Termination",
     "This license ends when you fail to comply with any of its terms.  You must then destroy all copies of the "
     "Software."},
    {"", "Copyright (C) Kestrova.  All rights reserved."},
};

} // namespace

// The span views the static array, so it stays valid for the whole run and needs no freeing; it
// holds nine entries.
std::span<const LicenceSection> licenceSections() { return kSections; }
