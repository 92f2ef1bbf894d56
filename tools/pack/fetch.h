// "vireskal-pack fetch": downloads the open collection of the official
// tickets (or takes one given as an address, an archive or a folder),
// unpacks what the importer needs and imports it where the program finds it.
#pragma once

// The public collection's current archive, fetched when --from is not given.
inline constexpr char DEFAULT_COLLECTION_URL[] =
    "https://github.com/etspring/pdd_russia/archive/refs/heads/master.tar.gz";

// argv[0] is "fetch"; the rest are its arguments:
//   [--category A_B|C_D] [--from URL|DIR|FILE] [-o OUT]
// Returns the process exit status: 0 when the container was written, 1 on
// an error (any existing container left as it was), 2 on a usage error.
int RunFetch(int argc, char** argv);
