// Program block: application, title, main window, message loop.
#include "app/Program.h"

int main(int argc, char* argv[]) { return RunDialmira(argc, argv); }
