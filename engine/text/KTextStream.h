#pragma once
// The small tokenizer that splits the lines of the text table's file.
class KTextStream {
public:
    KTextStream() = default;
    virtual ~KTextStream() = default;
    virtual const char* GetBuffer() const = 0;

    // Copies into out the bytes from the position up to the first byte equal
    // to one of the first delimiterCount delimiters, or up to the end of the
    // buffer, and terminates out. A token longer than outSize - 1 bytes is
    // cut; the position still moves past the whole token. 1 when a delimiter
    // ended the token (the position is then behind it), 0 at the end of the
    // buffer or without a buffer.
    int NextToken(char* out, int outSize, const char* delimiters, int delimiterCount);

    int Position() const { return position_; }
    int Length() const { return length_; }

protected:
    int position_ = 0;
    int length_ = 0;
};

// A stream over bytes the caller keeps alive.
class KMemoryTextStream : public KTextStream {
public:
    const char* GetBuffer() const override { return buffer_; }
    // False, with nothing changed, for a null buffer or a length below 1.
    bool SetBuffer(const char* buffer, int length);

private:
    const char* buffer_ = nullptr;
};
