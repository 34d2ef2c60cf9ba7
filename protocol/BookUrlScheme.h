#pragma once

#include <QString>

class ContentResolver;
class QUrl;
class QWebEngineProfile;

// The web engine's side of the book's URL scheme: a profile fetches "epub" URLs from the
// ContentResolver installed with it, and http URLs that resolver serves are redirected to the
// same URL under "epub".

/// Registers the "epub" scheme (with a host part, so relative links inside a book resolve) with
/// the web engine. Call in main() before the application object exists.
void registerBookUrlSchemes();

/// Installs on `profile` the "epub" scheme handler and the request interceptor, which serve
/// `resolver`'s book; they become children of the profile, and `resolver` must outlive them.
/// Besides the redirect of http, the interceptor keeps pages of the book off the network: their
/// network subresources are blocked.
void installBookSchemes(QWebEngineProfile* profile, const ContentResolver& resolver);

/// The URL text the resolver is asked for when the engine requests `url`. Nothing is decoded;
/// "scheme://blank/", the engine's form of "scheme:blank", becomes "scheme:blank".
QString requestedUrlText(const QUrl& url);
