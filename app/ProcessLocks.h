#pragma once

/// Takes the program's two named locks for the lifetime of the process. They live in the
/// user's own runtime folder, readable and writable by the user only; several copies of the
/// program hold them together, and a lock that cannot be taken changes nothing.
void takeProcessLocks();
