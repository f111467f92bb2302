// The pointer by which the game world owns its parts: a unique_ptr that
// copies what it points to, so that a copy of the world (CopyWorld in
// game/Game.h) copies every part, its guns and their shots too.
#pragma once
#include <memory>
#include <utility>

template <class T>
class TOwned : public std::unique_ptr<T> {
public:
    using std::unique_ptr<T>::unique_ptr;
    TOwned() = default;
    TOwned(std::unique_ptr<T>&& p) noexcept : std::unique_ptr<T>(std::move(p)) {}
    TOwned(const TOwned& o) : std::unique_ptr<T>(o ? std::make_unique<T>(*o) : nullptr) {}
    TOwned(TOwned&&) noexcept = default;
    ~TOwned() = default;
    TOwned& operator=(const TOwned& o)
    {
        if (this != &o)
            this->reset(o ? new T(*o) : nullptr);
        return *this;
    }
    TOwned& operator=(TOwned&&) noexcept = default;
    TOwned& operator=(std::unique_ptr<T>&& p) noexcept
    {
        std::unique_ptr<T>::operator=(std::move(p));
        return *this;
    }
    TOwned& operator=(std::nullptr_t) noexcept
    {
        this->reset();
        return *this;
    }
};
