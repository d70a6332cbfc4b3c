// The compiled-in resources live in a static library; this unit keeps
// the library non-empty and lets the linker keep the resource data.
