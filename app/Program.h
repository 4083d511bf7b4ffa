#pragma once
// Starts the application and runs it until the main window closes.
int RunDialmira(int argc, char* argv[]);
