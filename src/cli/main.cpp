#include <cstdio>

int main()
{
    std::fputs("leafwright-cli: not built yet\n", stderr);
    return 2;
}
