#pragma once

#include <exception>
#include <string>

namespace Velloran {

// Root of every error the library raises; the message is a fixed English sentence
// that the desktop layer may show to the user as it stands.
class VException : public std::exception {
public:
    explicit VException(const char* message);
    ~VException() override = default;
    const char* what() const noexcept override;

private:
    std::string _message;
};

} // namespace Velloran
