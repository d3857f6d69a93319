#include <cstdio>

int main() {
    std::puts("Orchard Tiles");
    return 0;
}
