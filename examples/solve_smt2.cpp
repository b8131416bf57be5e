// Example program: prints the library's version line.
#include <cstdio>

#include "foundation/version.h"

int main()
{
    std::printf("%s\n", bron::program_version().c_str());
    return 0;
}
