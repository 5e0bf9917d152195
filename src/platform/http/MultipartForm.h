#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quendix {

// A multipart/form-data body, part by part in the order they were appended.
// The transport picks the boundary and sets the request's Content-Type.
//
//   MultipartForm form;
//   form.append("log_file", logBytes, "app.log", "text/plain");
//   form.append("platform", "linux");
struct MultipartForm {
  struct Part {
    std::string name;
    std::string data;                        // the part's bytes
    std::optional<std::string> fileName;     // "filename" of Content-Disposition
    std::optional<std::string> contentType;  // the part's own Content-Type

    bool operator==(const Part&) const = default;
  };

  std::vector<Part> parts;

  void append(std::string name, std::string data,
              std::optional<std::string> fileName = std::nullopt,
              std::optional<std::string> contentType = std::nullopt) {
    parts.push_back(
        {std::move(name), std::move(data), std::move(fileName), std::move(contentType)});
  }
  bool operator==(const MultipartForm&) const = default;
};

}  // namespace quendix
