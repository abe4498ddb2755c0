#pragma once
// The engine (named Kistu in its error boxes): network frames and connections,
// byte buffers and keyed parameter text, the object model, the engine root and
// input, the text table, resources and data directories, sprites, the
// renderer, the viewport and track maps, compressed info files, sound, and
// the word filter. Data enters from the data tree and the two server
// connections; it leaves as drawn frames, sounds and framed messages.
