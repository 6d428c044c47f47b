#pragma once

#include <memory>
#include <utility>

// Destroys what it is handed on a thread of its own, oldest first, so that
// a command returns without waiting for large structures to be freed (a
// save's superseded members). What goes there must be reached by nobody
// else, and its destruction must touch nothing but its own memory and the
// thread-safe allocators. Everything handed over is destroyed before a
// fork (the child finds no half-freed memory and no allocator held) and
// before the process exits; where no thread can be had it is destroyed at
// once, by the caller.
namespace DestroyAside {
struct CHeld {
    virtual ~CHeld() = default;
};

template <class T>
struct THeld : CHeld {
    explicit THeld(T v) : value(std::move(v)) {}
    T value;
};

void Hand(std::unique_ptr<CHeld> held);

template <class T>
void Destroy(T value)
{
    Hand(std::make_unique<THeld<T>>(std::move(value)));
}

// Waits until everything handed over is destroyed.
void Drain();
}  // namespace DestroyAside
