// Crashes at once: a test starts it to see that a crash under the tests is
// an exit code, never a box that waits for a person.
#include <windows.h>

int main() {
    // Null, though the compiler cannot know it.
    volatile int* nowhere = reinterpret_cast<int*>(GetModuleHandleW(L"no such module"));
    *nowhere = 1;
    return 0;
}
