#pragma once
// Readers that split a byte buffer into fields at delimiter bytes (the file
// list and the resume record). The data need not be terminated; only
// `length` bytes are read.
#include <cstddef>

class CTokenizer {
public:
    CTokenizer() = default;
    virtual ~CTokenizer();
    CTokenizer(const CTokenizer&) = delete;
    CTokenizer& operator=(const CTokenizer&) = delete;

    virtual const char* GetData() const = 0;

    // Copies the bytes up to the next delimiter (or the end) into out,
    // terminated, and moves past the delimiter. At most outSize - 1 bytes are
    // copied; the rest of an over-long field is skipped. Returns the field's
    // whole length (0 for an empty field or at the end).
    int ReadToken(char* out, std::size_t outSize, const char* delimiters, int count);
    // The first non-empty field from the read position; 0 at the end, where
    // out is left as it was.
    int ReadNextToken(char* out, std::size_t outSize, const char* delimiters, int count);
    // 1 when start is before the end (else 0), plus the bytes equal to ch
    // from start up to but not including the last byte.
    int CountFields(int start, char ch) const;
    int Position() const { return position_; }
    int Length() const { return length_; }

protected:
    int position_ = 0;
    int length_ = 0;
};

class CRefTokenizer : public CTokenizer {
public:
    const char* GetData() const override { return data_; }
    bool SetData(const char* data, int length);

private:
    const char* data_ = nullptr;
};

class CCopyTokenizer : public CTokenizer {
public:
    ~CCopyTokenizer() override;
    const char* GetData() const override { return buffer_; }
    bool Assign(const void* bytes, int length);

private:
    char* buffer_ = nullptr;
    int capacity_ = 0;
};
