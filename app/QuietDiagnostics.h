#pragma once

/// Keeps the diagnostics of Qt and of the web engine (its start-up notes, warnings about the
/// graphics stack, messages of the pages' consoles) off the standard error, so that a command's
/// output and its real errors stand alone. Critical and fatal messages still pass. Nothing is
/// kept back when the environment variable PAGOLIN_DEBUG is 1. Call first in main, before the
/// application object exists.
void quietDiagnostics();

/// True when PAGOLIN_DEBUG=1 asks for every diagnostic.
bool diagnosticsWanted();
