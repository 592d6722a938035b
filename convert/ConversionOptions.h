// What a conversion may do beyond the program's own settings, asked for on pictovert-cli's command
// line. Every switch is off by default, and then the file is exactly what libjpeg writes with the
// program's settings (with the bitmap's colour profile, when it has one, see stripProfile).
#pragma once

struct ConversionOptions {
    // Huffman tables made for the picture (libjpeg's optimize_coding): a smaller file that decodes
    // to the same pixels.
    bool optimizeCoding = false;
    // A progressive file (libjpeg's simple progression; its tables are always made for the
    // picture): smaller still, the same pixels once all of it is decoded.
    bool progressive = false;
    // The JFIF header carries the bitmap's resolution instead of "no unit, 1:1" (see JfifDensity).
    bool keepDensity = false;
    // The JPEG file takes the source's access and modification times, set before it takes its
    // name, so it never shows another date under that name.
    bool keepDates = false;
    // The bitmap's colour profile (embedded, or built from calibrated colours) is left out: the
    // bare JFIF layout. By default a JPEG carries it, which is the one change a bitmap can make
    // to the file without being asked.
    bool stripProfile = false;

    // Whether libjpeg must hold the whole picture's coefficients instead of a few rows.
    bool NeedsWholePicture() const { return optimizeCoding || progressive; }
};
