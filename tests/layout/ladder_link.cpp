// Linked with one folder's library whole and the folders below it: the link
// fails when the folder calls into a folder above it.
int main() { return 0; }
