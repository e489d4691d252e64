#pragma once
// A height-balanced binary tree whose nodes live wherever the caller keeps
// them (inside free ranges, inside page headers). Nodes are 32-bit handles;
// Traits maps a handle to its fields and orders handles:
//   uint32_t Left(n), Right(n); void SetLeft(n, v), SetRight(n, v);
//   uint8_t Height(n); void SetHeight(n, h); bool Less(a, b).
// The order must be total (break ties on the handle) so that a node can be
// found again for removal. kNil is the empty tree.

#include "base/memory/MEMinternal.h"

namespace ixo::mem
{

template <class Traits>
class AvlTree
{
public:
    explicit AvlTree(Traits& traits) : t(traits) {}

    /// Answers the new root.
    uint32_t Insert(uint32_t root, uint32_t node)
    {
        if (root == kNil)
        {
            t.SetLeft(node, kNil);
            t.SetRight(node, kNil);
            t.SetHeight(node, 1);
            return node;
        }
        if (t.Less(node, root))
            t.SetLeft(root, Insert(t.Left(root), node));
        else
            t.SetRight(root, Insert(t.Right(root), node));
        return Balance(root);
    }

    /// Removes node, which must be in the tree; answers the new root.
    uint32_t Erase(uint32_t root, uint32_t node)
    {
        if (root == kNil) return kNil;
        if (root == node)
        {
            uint32_t left = t.Left(root), right = t.Right(root);
            if (left == kNil) return right;
            if (right == kNil) return left;
            uint32_t heir = First(right);
            right = EraseFirst(right);
            t.SetLeft(heir, left);
            t.SetRight(heir, right);
            return Balance(heir);
        }
        if (t.Less(node, root))
            t.SetLeft(root, Erase(t.Left(root), node));
        else
            t.SetRight(root, Erase(t.Right(root), node));
        return Balance(root);
    }

    uint32_t First(uint32_t root) const
    {
        if (root == kNil) return kNil;
        while (t.Left(root) != kNil) root = t.Left(root);
        return root;
    }

    uint32_t Last(uint32_t root) const
    {
        if (root == kNil) return kNil;
        while (t.Right(root) != kNil) root = t.Right(root);
        return root;
    }

    /// The first node (in order) for which atLeast(n) holds; atLeast must be
    /// false for a prefix of the order and true for the rest.
    template <class Pred>
    uint32_t LowerBound(uint32_t root, Pred atLeast) const
    {
        uint32_t found = kNil;
        while (root != kNil)
        {
            if (atLeast(root))
            {
                found = root;
                root = t.Left(root);
            }
            else
                root = t.Right(root);
        }
        return found;
    }

    /// The last node (in order) for which below(n) holds (a prefix predicate).
    template <class Pred>
    uint32_t LastBelow(uint32_t root, Pred below) const
    {
        uint32_t found = kNil;
        while (root != kNil)
        {
            if (below(root))
            {
                found = root;
                root = t.Right(root);
            }
            else
                root = t.Left(root);
        }
        return found;
    }

    /// Visits every node in order; visit answers false to stop.
    template <class Visit>
    bool ForEach(uint32_t root, Visit&& visit) const
    {
        if (root == kNil) return true;
        if (!ForEach(t.Left(root), visit)) return false;
        if (!visit(root)) return false;
        return ForEach(t.Right(root), visit);
    }

private:
    uint8_t H(uint32_t n) const { return n == kNil ? 0 : t.Height(n); }

    void Update(uint32_t n)
    {
        uint8_t l = H(t.Left(n)), r = H(t.Right(n));
        t.SetHeight(n, static_cast<uint8_t>((l > r ? l : r) + 1));
    }

    uint32_t RotateRight(uint32_t n)
    {
        uint32_t l = t.Left(n);
        t.SetLeft(n, t.Right(l));
        t.SetRight(l, n);
        Update(n);
        Update(l);
        return l;
    }

    uint32_t RotateLeft(uint32_t n)
    {
        uint32_t r = t.Right(n);
        t.SetRight(n, t.Left(r));
        t.SetLeft(r, n);
        Update(n);
        Update(r);
        return r;
    }

    uint32_t Balance(uint32_t n)
    {
        Update(n);
        int diff = int(H(t.Left(n))) - int(H(t.Right(n)));
        if (diff > 1)
        {
            uint32_t l = t.Left(n);
            if (H(t.Left(l)) < H(t.Right(l))) t.SetLeft(n, RotateLeft(l));
            return RotateRight(n);
        }
        if (diff < -1)
        {
            uint32_t r = t.Right(n);
            if (H(t.Right(r)) < H(t.Left(r))) t.SetRight(n, RotateRight(r));
            return RotateLeft(n);
        }
        return n;
    }

    uint32_t EraseFirst(uint32_t root)
    {
        if (t.Left(root) == kNil) return t.Right(root);
        t.SetLeft(root, EraseFirst(t.Left(root)));
        return Balance(root);
    }

    Traits& t;
};

}  // namespace ixo::mem
