#pragma once

struct CommandLine;

/// Writes the cover of the book `cl.file` to the PNG picture `cl.out`, fitted into
/// `cl.thumbnailSize` pixels square (a picture is never made larger than it is): the picture
/// the book names as its cover or, when it names none that can be read, page 1 as the reader
/// shows it. A book that cannot be opened writes nothing. Prints JSON (status, message, cover,
/// width, height, out) and returns the exit status (0 ok, 2 unknown format, 1 error). Needs the
/// application object.
int runThumbnailCommand(const CommandLine& cl);
