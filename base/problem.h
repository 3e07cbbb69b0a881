#pragma once
// One shape for everything the core can fail at: a code that the front end turns
// into the operator's message, the thing it concerns and a technical detail.
// The core never words a message for the operator itself.

#include <cassert>
#include <string>
#include <utility>
#include <variant>

namespace telvor {

enum class ProblemCode {
    FileMissing,    // no such file or folder
    NotRegularFile, // a folder, a FIFO, a device where a file was expected
    AccessDenied,   // the system refuses to read or write it
    ReadFailed,     // an input/output error while reading
    WriteFailed,    // an input/output error while writing
    DiskFull,       // no space left where it was written
    AlreadyExists,  // the name is taken
    BadData,        // the contents are not what their format says
    TooLarge,       // the contents exceed the bounds the format allows
    BadUsage,       // a command line that cannot be carried out as written
    NotInEncoding,  // a text holds a character the chosen encoding has no form for
    NotAFolder,     // a file where a folder was expected
    NoResources,    // the system lacks the memory or other means the operation needs
    ReadOnly,       // the disk or file system lets it be read, not written
    PathTooLong,    // the path is longer than the system allows
    SystemRefused,  // the system refused for a reason it names only by its number (the detail)
};

struct Problem {
    ProblemCode code = ProblemCode::BadData;
    std::string where;  // the file, field or option concerned (UTF-8), may be empty
    std::string detail; // technical text for the log and the command line, may be empty
    friend bool operator==(const Problem&, const Problem&) = default;
};

// A value or the problem that prevented it.
template <class T> class [[nodiscard]] Result {
public:
    Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
    Result(Problem problem) : v_(std::in_place_index<1>, std::move(problem)) {}

    bool ok() const { return v_.index() == 0; }
    explicit operator bool() const { return ok(); }

    T& value() & {
        assert(ok());
        return std::get<0>(v_);
    }
    const T& value() const& {
        assert(ok());
        return std::get<0>(v_);
    }
    T&& value() && {
        assert(ok());
        return std::get<0>(std::move(v_));
    }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }
    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }

    const Problem& problem() const {
        assert(!ok());
        return std::get<1>(v_);
    }

private:
    std::variant<T, Problem> v_;
};

// Success with nothing to give, or the problem.
template <> class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Problem problem) : problem_(std::move(problem)), ok_(false) {}

    bool ok() const { return ok_; }
    explicit operator bool() const { return ok_; }
    const Problem& problem() const {
        assert(!ok_);
        return problem_;
    }

private:
    Problem problem_;
    bool ok_ = true;
};

using Status = Result<void>;

} // namespace telvor
