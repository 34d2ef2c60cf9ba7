#pragma once

/// A document that has not loaded and been presented after this long, plus the allowance for
/// its size, is given up: its load is stopped and it is shown as far as it came.
constexpr int DocumentLoadLimitMs = 10000;
/// What each MiB of a document adds to the time it may take: a long document is laid out
/// in one go, and the machine may be busy.
constexpr int DocumentLoadLimitPerMiBMs = 30000;
