#pragma once

/// Prepares the web engine: call once, before the application object exists, as the engine
/// reads what is set here when it starts.
/// - The engine's sandbox cannot start as root: only then is it turned off.
/// - On a computer without a graphics card the window draws in software. OpenGL there is the
///   processor pretending to be one: the engine would put every frame of a page together with
///   it and the window would copy the result again, which shows the first page later, paints
///   each turn later and holds more memory than drawing in software from the start. A choice
///   of the user's (QT_QUICK_BACKEND) is kept. The connection to the window system then loads
///   no OpenGL either, unless the user chose how (QT_XCB_GL_INTEGRATION).
/// - The book's URL schemes are registered.
/// - The script machine offers its collector to scripts. The pages that count a book lay out
///   hundreds of pages one batch after another, and the engine collects what a batch leaves
///   behind only once it runs short, so each of those pages would grow to hold the garbage of
///   several batches; they collect it themselves between batches. The book's own scripts never
///   run, so only the reader's scripts can reach it. An option for the script machine that the
///   user gave the engine is kept instead, and the pages then do without.
void prepareEngine();

/// Takes back, once the application object exists, what prepareEngine() set only for this
/// process's start, so that programs it starts (a mail program) do not inherit it.
void forgetStartupChoices();
