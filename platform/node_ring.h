// The ring that sprites and text objects share the shape of: nodes linked in a circle, the
// active ones after a head node in creation order, the free ones from a free pointer on.
#pragma once

#include <cstdint>
#include <cstring>

// One ring's state, by reference to its globals.
template <typename Node>
struct NodeRing {
    Node*& nodes;
    int16_t& max;
    int16_t& active;
    Node*& head;
    Node*& free;

    // Zeroes the nodes and links them in array order: the first is free, the last the head.
    void Link() {
        free = head = nullptr;
        active = 0;
        if (nodes == nullptr || max <= 0) return;
        const int32_t count = max;
        std::memset(static_cast<void*>(nodes), 0, count * sizeof(Node));
        for (int32_t i = 0; i < count; ++i) {
            nodes[i].Next = &nodes[(i + 1) % count];
            nodes[i].Prev = &nodes[(i + count - 1) % count];
        }
        free = &nodes[0];
        head = &nodes[count - 1];
    }

    // True when a request can take a node: the head itself is never handed out.
    bool HasRoom() const { return free != nullptr && free != head && active < max - 1; }

    // Takes the first free node.
    Node* Take() {
        Node* node = free;
        free = node->Next;
        ++active;
        return node;
    }

    // Moves an active node into the free run, right after the free pointer. With every node in
    // use the free pointer is the head itself: the node then becomes the free run, before it.
    void Release(Node* node) {
        node->Prev->Next = node->Next;
        node->Next->Prev = node->Prev;
        Node* before = free;
        if (free == head) {
            before = head->Prev;
            free = node;
        }
        Node* after = before->Next;
        before->Next = node;
        node->Prev = before;
        node->Next = after;
        after->Prev = node;
        --active;
    }

    // True for a node of this ring that is active.
    bool IsActive(const Node* node) const {
        if (node == nullptr || head == nullptr || node < nodes || node >= nodes + max) return false;
        const Node* at = head->Next;
        for (int32_t i = 0; i < active; ++i, at = at->Next) {
            if (at == node) return true;
        }
        return false;
    }

    // Calls f (node) for each active node in creation order; the next node is taken before the
    // call, so f may end its own node.
    template <typename F>
    void ForEach(F f) {
        if (head == nullptr) return;
        Node* node = head->Next;
        for (int32_t n = active; n > 0 && node != free; --n) {
            Node* next = node->Next;
            f(node);
            node = next;
        }
    }

    // Ends the active nodes from first to last in ring order, both included, with end (node).
    template <typename F>
    void EndRange(Node* first, Node* last, F end) {
        if (!IsActive(first) || !IsActive(last)) return;
        for (Node* node = first; node != free;) {
            Node* next = node->Next;
            end(node);
            if (node == last) break;
            node = next;
        }
    }
};
