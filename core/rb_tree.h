#ifndef RB_TREE_H
#define RB_TREE_H

#include "core/os/memory.h"
#include "core/typedefs.h"

// The red-black tree under Map and Set. N is the container's element: its
// first four fields (color, right, left, parent) mirror _GlobalNil, then come
// the _next/_prev chain in key order and the key, _key. The tree owns the
// elements; the container creates them and hands them to link().
//
// Every tree points its empty links at the one shared black sentinel, so an
// empty tree allocates nothing until its first insert creates the pseudo-root,
// whose left link is the real root. Elements never move: erasing relinks the
// successor node into the erased one's place instead of copying its contents.
template <class N, class K, class C, class A>
class RBTree {
	enum Color {
		RED,
		BLACK
	};

	N *_nil;
	int _size = 0;

public:
	// The pseudo-root, null until the first insert. Open so the containers'
	// checks can name it.
	N *_root = nullptr;

	RBTree() :
			_nil(reinterpret_cast<N *>(&_GlobalNilClass::_nil)) {}
	~RBTree() { clear(); }
	RBTree(const RBTree &) = delete;
	RBTree &operator=(const RBTree &) = delete;

	int size() const { return _size; }

	// The element of p_key, or null.
	N *find(const K &p_key) const {
		if (!_root) {
			return nullptr;
		}
		N *node = _root->left;
		C less;
		while (node != _nil) {
			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	// The element of p_key, or null with r_parent set to where a new element
	// for it goes; link() takes that parent.
	N *find_slot(const K &p_key, N *&r_parent) {
		if (!_root) {
			_create_root();
		}
		r_parent = _root;
		if (!_root) {
			// Out of memory: no slot, and a null parent tells the caller.
			return nullptr;
		}
		N *node = _root->left;
		C less;
		while (node != _nil) {
			r_parent = node;
			if (less(p_key, node->_key)) {
				node = node->left;
			} else if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				return node;
			}
		}
		return nullptr;
	}

	// Hangs a new element under the parent find_slot() gave for its key,
	// chains it between its neighbours and rebalances.
	void link(N *p_node, N *p_parent) {
		// A fresh element, never the sentinel: set, not changed.
		p_node->color = RED;
		p_node->parent = p_parent;
		p_node->right = _nil;
		p_node->left = _nil;
		if (p_parent == _root || C()(p_node->_key, p_parent->_key)) {
			p_parent->left = p_node;
		} else {
			p_parent->right = p_node;
		}

		p_node->_next = _successor(p_node);
		p_node->_prev = _predecessor(p_node);
		if (p_node->_next) {
			p_node->_next->_prev = p_node;
		}
		if (p_node->_prev) {
			p_node->_prev->_next = p_node;
		}

		_size++;
		_insert_rb_fix(p_node);
	}

	// Unlinks the element and deletes it.
	void erase(N *p_node);

	// The first element not less than p_key, or null when every key is less.
	N *lower_bound(const K &p_key) const {
		if (!_root) {
			return nullptr;
		}
		N *node = _root->left;
		N *found = nullptr;
		C less;
		while (node != _nil) {
			if (less(node->_key, p_key)) {
				node = node->right;
			} else {
				found = node;
				node = node->left;
			}
		}
		return found;
	}

	N *front() const {
		if (!_root) {
			return nullptr;
		}
		N *e = _root->left;
		if (e == _nil) {
			return nullptr;
		}
		while (e->left != _nil) {
			e = e->left;
		}
		return e;
	}

	N *back() const {
		if (!_root) {
			return nullptr;
		}
		N *e = _root->left;
		if (e == _nil) {
			return nullptr;
		}
		while (e->right != _nil) {
			e = e->right;
		}
		return e;
	}

	// Deletes every element and the pseudo-root.
	void clear() {
		if (!_root) {
			return;
		}
		_cleanup_tree(_root->left);
		_root->left = _nil;
		_size = 0;
		memdelete_allocator<N, A>(_root);
		_root = nullptr;
	}

private:
	void _create_root() {
		_root = memnew_allocator(N, A);
		if (!_root) {
			return;
		}
		_root->parent = _nil;
		_root->left = _nil;
		_root->right = _nil;
		_root->color = BLACK;
	}

	// The sentinel is shared by every tree on every thread, so it is never
	// written, not even with the black it already has.
	inline void _set_color(N *p_node, int p_color) {
		ERR_FAIL_COND(p_node == _nil && p_color == RED);
		if (p_node == _nil) {
			return;
		}
		p_node->color = p_color;
	}

	inline void _rotate_left(N *p_node) {
		N *r = p_node->right;
		p_node->right = r->left;
		if (r->left != _nil) {
			r->left->parent = p_node;
		}
		r->parent = p_node->parent;
		if (p_node == p_node->parent->left) {
			p_node->parent->left = r;
		} else {
			p_node->parent->right = r;
		}
		r->left = p_node;
		p_node->parent = r;
	}

	inline void _rotate_right(N *p_node) {
		N *l = p_node->left;
		p_node->left = l->right;
		if (l->right != _nil) {
			l->right->parent = p_node;
		}
		l->parent = p_node->parent;
		if (p_node == p_node->parent->right) {
			p_node->parent->right = l;
		} else {
			p_node->parent->left = l;
		}
		l->right = p_node;
		p_node->parent = l;
	}

	inline N *_successor(N *p_node) const {
		N *node = p_node;
		if (node->right != _nil) {
			node = node->right;
			while (node->left != _nil) {
				node = node->left;
			}
			return node;
		}
		while (node == node->parent->right) {
			node = node->parent;
		}
		return node->parent == _root ? nullptr : node->parent;
	}

	inline N *_predecessor(N *p_node) const {
		N *node = p_node;
		if (node->left != _nil) {
			node = node->left;
			while (node->right != _nil) {
				node = node->right;
			}
			return node;
		}
		while (node == node->parent->left) {
			node = node->parent;
		}
		return node == _root ? nullptr : node->parent;
	}

	void _insert_rb_fix(N *p_new_node);
	void _erase_fix_rb(N *p_sibling);

	void _cleanup_tree(N *p_element) {
		if (p_element == _nil) {
			return;
		}
		_cleanup_tree(p_element->left);
		_cleanup_tree(p_element->right);
		memdelete_allocator<N, A>(p_element);
	}
};

template <class N, class K, class C, class A>
void RBTree<N, K, C, A>::_insert_rb_fix(N *p_new_node) {
	N *node = p_new_node;
	N *nparent = node->parent;
	while (nparent->color == RED) {
		N *ngrand_parent = nparent->parent;
		if (nparent == ngrand_parent->left) {
			if (ngrand_parent->right->color == RED) {
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent->right, BLACK);
				_set_color(ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->right) {
					_rotate_left(nparent);
					node = nparent;
					nparent = node->parent;
				}
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent, RED);
				_rotate_right(ngrand_parent);
			}
		} else {
			if (ngrand_parent->left->color == RED) {
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent->left, BLACK);
				_set_color(ngrand_parent, RED);
				node = ngrand_parent;
				nparent = node->parent;
			} else {
				if (node == nparent->left) {
					_rotate_right(nparent);
					node = nparent;
					nparent = node->parent;
				}
				_set_color(nparent, BLACK);
				_set_color(ngrand_parent, RED);
				_rotate_left(ngrand_parent);
			}
		}
	}
	_set_color(_root->left, BLACK);
}

template <class N, class K, class C, class A>
void RBTree<N, K, C, A>::_erase_fix_rb(N *p_sibling) {
	N *root = _root->left;
	N *node = _nil;
	N *sibling = p_sibling;
	N *parent = sibling->parent;

	while (node != root) {
		if (sibling->color == RED) {
			_set_color(sibling, BLACK);
			_set_color(parent, RED);
			if (sibling == parent->right) {
				sibling = sibling->left;
				_rotate_left(parent);
			} else {
				sibling = sibling->right;
				_rotate_right(parent);
			}
		}
		if ((sibling->left->color == BLACK) && (sibling->right->color == BLACK)) {
			_set_color(sibling, RED);
			if (parent->color == RED) {
				_set_color(parent, BLACK);
				break;
			}
			node = parent;
			parent = node->parent;
			sibling = (node == parent->left) ? parent->right : parent->left;
		} else if (sibling == parent->right) {
			if (sibling->right->color == BLACK) {
				_set_color(sibling->left, BLACK);
				_set_color(sibling, RED);
				_rotate_right(sibling);
				sibling = sibling->parent;
			}
			_set_color(sibling, parent->color);
			_set_color(parent, BLACK);
			_set_color(sibling->right, BLACK);
			_rotate_left(parent);
			break;
		} else {
			if (sibling->left->color == BLACK) {
				_set_color(sibling->right, BLACK);
				_set_color(sibling, RED);
				_rotate_left(sibling);
				sibling = sibling->parent;
			}
			_set_color(sibling, parent->color);
			_set_color(parent, BLACK);
			_set_color(sibling->left, BLACK);
			_rotate_right(parent);
			break;
		}
	}

	ERR_FAIL_COND(_nil->color != BLACK);
}

template <class N, class K, class C, class A>
void RBTree<N, K, C, A>::erase(N *p_node) {
	N *rp = ((p_node->left == _nil) || (p_node->right == _nil)) ? p_node : p_node->_next;
	N *node = (rp->left == _nil) ? rp->right : rp->left;

	N *sibling;
	if (rp == rp->parent->left) {
		rp->parent->left = node;
		sibling = rp->parent->right;
	} else {
		rp->parent->right = node;
		sibling = rp->parent->left;
	}

	if (node->color == RED) {
		node->parent = rp->parent;
		_set_color(node, BLACK);
	} else if (rp->color == BLACK && rp->parent != _root) {
		_erase_fix_rb(sibling);
	}

	if (rp != p_node) {
		ERR_FAIL_COND(rp == _nil);

		rp->left = p_node->left;
		rp->right = p_node->right;
		rp->parent = p_node->parent;
		rp->color = p_node->color;
		if (p_node->left != _nil) {
			p_node->left->parent = rp;
		}
		if (p_node->right != _nil) {
			p_node->right->parent = rp;
		}
		if (p_node == p_node->parent->left) {
			p_node->parent->left = rp;
		} else {
			p_node->parent->right = rp;
		}
	}

	if (p_node->_next) {
		p_node->_next->_prev = p_node->_prev;
	}
	if (p_node->_prev) {
		p_node->_prev->_next = p_node->_next;
	}

	memdelete_allocator<N, A>(p_node);
	_size--;
	ERR_FAIL_COND(_nil->color == RED);
}

#endif // RB_TREE_H
