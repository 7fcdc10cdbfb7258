#pragma once
// The platform's byte stream: readers of packed data (bitmaps, palette,
// waves) are written against it, so they need not know where bytes come from.
#include <cstdint>

class TStream {
public:
    virtual ~TStream() = default;
    virtual void SetSize(int32_t newSize) = 0;
    // Returns the count of bytes delivered; fewer than asked means the end or a fault.
    virtual int32_t Read(void* buffer, int32_t count) = 0;
    virtual int32_t Write(const void* buffer, int32_t count) = 0;
    // origin: 0 from the start, 1 from the current position, 2 from the end.
    virtual int32_t Seek(int32_t offset, uint16_t origin) = 0;

    // The stream's size as the platform finds it: by seeking to the end and back.
    int32_t Size()
    {
        const int32_t here = Seek(0, 1);
        const int32_t end = Seek(0, 2);
        Seek(here, 0);
        return end;
    }
};
