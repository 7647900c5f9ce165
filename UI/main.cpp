// Provisional entry point until the browser window lands.
#include <cstdio>

int main(int argc, char** argv)
{
    std::printf("Velnor 0.1.0%s%s\n", argc > 1 ? " " : "", argc > 1 ? argv[1] : "");
    return 0;
}
