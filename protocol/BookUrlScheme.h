#pragma once

#include <QString>

class QUrl;
class QWebEngineProfile;

// The web engine's side of the scheme protocols: the engine fetches "epub" URLs through the
// protocol registered for "epub", and http URLs that the "http" protocol answers are redirected
// to the same URL under "epub".

/// Registers the "epub" scheme (with a host part, so relative links inside a book resolve) with
/// the web engine. Call in main() before the application object exists.
void registerBookUrlSchemes();

/// Installs the "epub" scheme handler and the request interceptor on `profile`; they become
/// children of the profile. Besides the redirect of http, the interceptor keeps pages of the
/// book off the network: their network subresources are blocked.
void installBookSchemes(QWebEngineProfile* profile);

/// The URL text a scheme protocol is asked for when the engine requests `url`. Nothing is
/// decoded; "scheme://blank/", the engine's form of "scheme:blank", becomes "scheme:blank".
QString protocolUrlText(const QUrl& url);
