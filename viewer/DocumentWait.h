#pragma once

class HtmlView;
class DocumentPresenter;

/// Returns when the view has finished its current navigation and the document was presented:
/// processes events (input included) meanwhile, without sleeping. Returns at once when the
/// document is already complete.
void WaitForDocument(HtmlView& view, const DocumentPresenter& presenter);
