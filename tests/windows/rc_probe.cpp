// Carries the program's icon and version resource (src/DrovikDLLInfo.rc),
// which the Windows tests read through version.dll and compare with our reader.

int main() {
    return 0;
}
