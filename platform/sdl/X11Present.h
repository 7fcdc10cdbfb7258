#pragma once
// Puts a rectangle of an SDL window's surface on its X window without
// waiting for the X server. SDL's own update waits for the server's answer
// after every rectangle (a round trip, and so a sleep and a wake, for each
// one). Here the rectangle is copied into an image shared with the server
// and put with a request of a few bytes, which the message loop flushes
// with the rest of the step's before it sleeps: a frame costs the loop no
// wake beyond its own. A server that cannot share memory (not on this
// machine) gets the pixels in the request instead.
#include <SDL.h>

// False when the window is not on X or the surface is not in the window's
// own 32-bit pixel layout: the caller then lets SDL present the rectangle.
bool PresentOnX11(SDL_Window* window, SDL_Surface* surface, const SDL_Rect& rect);
