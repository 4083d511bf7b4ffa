#include "platform/HelpRouter.h"

// Placeholder: the help router and viewer replace this file.
THelpRouter::THelpRouter(QObject* parent) : QObject(parent) {}
THelpRouter::~THelpRouter() = default;
void THelpRouter::HelpCommand(int, int) {}
