#pragma once
// The number of files the process may have open at once. Shells and
// session managers often hand a program a soft limit (1024, or far less)
// well below the hard one it may raise itself to; every network sender and
// every file the window opens counts against it.

// Raises the soft limit on open descriptors to the hard one. Nothing
// happens when that is refused; the limit stays as it was.
void RaiseDescriptorLimit();
