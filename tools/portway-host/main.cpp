// placeholder until the host tool is written
int main() { return 0; }
