#pragma once

class HtmlView;
class DocumentPresenter;

/// A document that has not loaded and been presented after this long, plus the allowance for
/// its size, is given up: its load is stopped and it is shown as far as it came.
constexpr int DocumentLoadLimitMs = 10000;
/// What each MiB of a document adds to the time it may take: a long document is laid out
/// in one go, and the machine may be busy.
constexpr int DocumentLoadLimitPerMiBMs = 30000;

/// Returns when the view has finished its current navigation and the document was presented:
/// processes events (input included) meanwhile, without sleeping. Returns at once when the
/// document is already complete. Returns false when the document did not get there within
/// `timeoutMs`; its load is then stopped.
bool waitForDocument(HtmlView& view, const DocumentPresenter& presenter,
                     int timeoutMs = DocumentLoadLimitMs);
