#include "platform/http/HttpFailure.h"

namespace quendix {

namespace {

std::string_view sentence(HttpFailure::Kind kind) {
  using K = HttpFailure::Kind;
  switch (kind) {
    case K::notConnected:
      return "You appear to be offline: no network connection is available.";
    case K::connectionLost:
      return "The connection to the server was lost before its answer was complete.";
    case K::dnsLookupFailed:
      return "The server's name could not be looked up. Check the network connection.";
    case K::cannotConnect:
      return "Could not connect to the server. It may be down, or a firewall blocks it.";
    case K::timedOut:
      return "The request timed out.";
    case K::secureConnectionFailed:
      return "A secure connection to the server could not be made. Check the system's date "
             "and certificates.";
    case K::badURL:
      return "The address of the request cannot be used.";
    case K::cancelled:
      return "The request was cancelled.";
    case K::fileUnreadable:
      return "The file to upload could not be read.";
    case K::tooManyRedirects:
      return "The server redirected the request too many times.";
    case K::other:
      return "The request failed.";
  }
  return "The request failed.";
}

}  // namespace

bool HttpFailure::isLoadingFailure() const {
  return kind != Kind::badURL && kind != Kind::cancelled && kind != Kind::fileUnreadable;
}

HttpFailure HttpFailure::make(Kind kind, std::string_view detail) {
  HttpFailure failure;
  failure.kind = kind;
  failure.description = std::string(sentence(kind));
  if (!detail.empty()) {
    failure.description += " (";
    failure.description += detail;
    failure.description += ")";
  }
  return failure;
}

std::string_view HttpFailure::kindName(Kind kind) {
  using K = HttpFailure::Kind;
  switch (kind) {
    case K::notConnected:
      return "notConnected";
    case K::connectionLost:
      return "connectionLost";
    case K::dnsLookupFailed:
      return "dnsLookupFailed";
    case K::cannotConnect:
      return "cannotConnect";
    case K::timedOut:
      return "timedOut";
    case K::secureConnectionFailed:
      return "secureConnectionFailed";
    case K::badURL:
      return "badURL";
    case K::cancelled:
      return "cancelled";
    case K::fileUnreadable:
      return "fileUnreadable";
    case K::tooManyRedirects:
      return "tooManyRedirects";
    case K::other:
      return "other";
  }
  return "other";
}

}  // namespace quendix
