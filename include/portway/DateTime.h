// BM::CDateTime: a UTC instant in nanoseconds since 1970, or the undefined date/time.
// Text form: 2024-02-29T12:34:56.1234567Z (28 characters).
#pragma once

#include <cstdint>
#include <string>

#include <portway/Export.h>

namespace BM {

class PORTWAY_API CDateTime {
public:
    // Undefined unless now is set; with now, the system clock's UTC time in whole microseconds.
    explicit CDateTime(bool now = false);
    CDateTime(const CDateTime& other);
    CDateTime& operator=(const CDateTime& other);
    virtual ~CDateTime();

    bool IsNull() const;  // any negative value is undefined
    void SetNull();       // stores -1

    // Undefined when a field is out of range or the instant does not fit 64-bit nanoseconds.
    void SetComponents(uint32_t year, uint32_t month, uint32_t day, uint32_t hour, uint32_t minute,
                       uint32_t second, uint32_t nanoseconds);
    // Accepts the 28-character form, or the same in double quotes (30); else undefined.
    void Parse(const std::wstring& text);
    // The 28-character form; undefined prints as the epoch.
    std::wstring ToString() const;

    int64_t GetNanoseconds() const { return nanoseconds_; }
    void SetNanoseconds(int64_t value) { nanoseconds_ = value; }

    friend bool operator==(const CDateTime& a, const CDateTime& b) {
        return a.nanoseconds_ == b.nanoseconds_;
    }

private:
    int64_t nanoseconds_;  // -1: undefined
};

}  // namespace BM
