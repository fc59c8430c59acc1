#pragma once
// Marks the classes and functions a shared library exports. Everything else is
// built with hidden visibility, so a library's surface is exactly what carries
// this mark.
#define QUILLET_EXPORT __attribute__((visibility("default")))
