// kestrel-data OUTDIR: writes the default data set.
#include <cstdio>

int main(int argc, char** argv) {
    (void)argv;
    if (argc != 2) {
        std::fprintf(stderr, "usage: kestrel-data OUTDIR\n");
        return 2;
    }
    return 0;
}
