// The system's exception family, named after the platform classes whose
// errors they carry. Messages are UTF-8 texts.
#pragma once

#include <exception>
#include <string>

class Exception : public std::exception {
public:
    explicit Exception(std::string Message) : FMessage(std::move(Message)) {}
    const char* what() const noexcept override { return FMessage.c_str(); }
    const std::string& Message() const { return FMessage; }

private:
    std::string FMessage;
};

class EAbstractError : public Exception { using Exception::Exception; };
class EConvertError : public Exception { using Exception::Exception; };
class EInvalidGraphic : public Exception { using Exception::Exception; };
class EOutOfResources : public Exception { using Exception::Exception; };
class EReadError : public Exception { using Exception::Exception; };
class EWriteError : public Exception { using Exception::Exception; };
class ERegistryException : public Exception { using Exception::Exception; };
// Raised by the form library: component names, string list indexes, files
// that cannot be opened or made, operations a control's state forbids,
// menu trees.
class EComponentError : public Exception { using Exception::Exception; };
class EStringListError : public Exception { using Exception::Exception; };
class EFOpenError : public Exception { using Exception::Exception; };
class EFCreateError : public Exception { using Exception::Exception; };
class EInvalidOperation : public Exception { using Exception::Exception; };
class EMenuError : public Exception { using Exception::Exception; };
// Raised by CheckedCast when an object is not of the class asked for.
class EInvalidCast : public Exception { using Exception::Exception; };

// Raised by an operation that a class declares but does not fill.
[[noreturn]] void AbstractError();
