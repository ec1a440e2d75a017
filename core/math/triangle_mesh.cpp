#include "core/math/triangle_mesh.h"

#include "core/map.h"
#include "core/sort.h"

#include <alloca.h>

namespace {

// Traversal stack words: a node index in the low 29 bits and what to do
// next with it in the high 3.
enum {
	TEST_AABB = 0,
	VISIT_LEFT = 1,
	VISIT_RIGHT = 2,
	VISIT_DONE = 3,
	VISITED_BIT_SHIFT = 29,
	NODE_IDX_MASK = (1 << VISITED_BIT_SHIFT) - 1,
};

struct BVHCenterLess {
	int axis = 0;
	bool operator()(const TriangleMesh::BVH *p_a, const TriangleMesh::BVH *p_b) const {
		return p_a->center[axis] < p_b->center[axis];
	}
};

// Walks the hierarchy depth first, left before right, without recursion:
// p_test_box decides whether to enter a node, p_leaf sees every leaf
// entered. The stack holds p_max_depth words on the caller's stack.
template <class TestBox, class Leaf>
void walk_bvh(const TriangleMesh::BVH *p_nodes, int p_root, int p_max_depth, TestBox p_test_box, Leaf p_leaf) {
	uint32_t *stack = (uint32_t *)alloca(sizeof(uint32_t) * p_max_depth);
	int level = 0;
	stack[0] = p_root;
	while (true) {
		const uint32_t node = stack[level] & NODE_IDX_MASK;
		const TriangleMesh::BVH &b = p_nodes[node];
		switch (stack[level] >> VISITED_BIT_SHIFT) {
			case TEST_AABB:
				if (!p_test_box(b.bounds)) {
					stack[level] = (VISIT_DONE << VISITED_BIT_SHIFT) | node;
				} else if (b.face_index >= 0) {
					p_leaf(b.face_index);
					stack[level] = (VISIT_DONE << VISITED_BIT_SHIFT) | node;
				} else {
					stack[level] = (VISIT_LEFT << VISITED_BIT_SHIFT) | node;
				}
				break;
			case VISIT_LEFT:
				stack[level] = (VISIT_RIGHT << VISITED_BIT_SHIFT) | node;
				stack[++level] = b.left | (TEST_AABB << VISITED_BIT_SHIFT);
				break;
			case VISIT_RIGHT:
				stack[level] = (VISIT_DONE << VISITED_BIT_SHIFT) | node;
				stack[++level] = b.right | (TEST_AABB << VISITED_BIT_SHIFT);
				break;
			default:
				if (level == 0) {
					return;
				}
				level--;
		}
	}
}

} // namespace

// Median split on the longest axis of the run's merged box. Returns the
// node index of the run's subtree.
int TriangleMesh::_create_bvh(BVH *p_bvh, BVH **p_bb, int p_from, int p_size, int p_depth, int &r_max_depth, int &r_max_alloc) {
	if (p_depth > r_max_depth) {
		r_max_depth = p_depth;
	}
	if (p_size == 1) {
		return p_bb[p_from] - p_bvh;
	}
	if (p_size == 0) {
		return -1;
	}

	AABB bounds = p_bb[p_from]->bounds;
	for (int i = 1; i < p_size; i++) {
		bounds.merge_with(p_bb[p_from + i]->bounds);
	}
	// Equal centres may land in either half.
	SortArray<BVH *, BVHCenterLess> sorter;
	sorter.compare.axis = bounds.get_longest_axis_index();
	sorter.nth_element(0, p_size, p_size / 2, &p_bb[p_from]);

	int left = _create_bvh(p_bvh, p_bb, p_from, p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);
	int right = _create_bvh(p_bvh, p_bb, p_from + p_size / 2, p_size - p_size / 2, p_depth + 1, r_max_depth, r_max_alloc);

	int index = r_max_alloc++;
	BVH &node = p_bvh[index];
	node.bounds = bounds;
	node.center = bounds.position + bounds.size * 0.5;
	node.face_index = -1;
	node.left = left;
	node.right = right;
	return index;
}

void TriangleMesh::create(const PoolVector<Vector3> &p_faces) {
	valid = false;
	int fc = p_faces.size();
	ERR_FAIL_COND(!fc || ((fc % 3) != 0));
	fc /= 3;
	if (triangles.resize(fc) != OK || bvh.resize(fc * 3) != OK) {
		return;
	}

	int node_count = fc;
	{
		PoolVector<BVH>::Write bw = bvh.write();
		PoolVector<Vector3>::Read r = p_faces.read();
		PoolVector<Triangle>::Write w = triangles.write();
		Map<Vector3, int> db;
		for (int i = 0; i < fc; i++) {
			Triangle &t = w[i];
			const Vector3 *v = &r[i * 3];
			for (int j = 0; j < 3; j++) {
				Vector3 vs = v[j].snapped(Vector3(0.0001, 0.0001, 0.0001));
				Map<Vector3, int>::Element *E = db.find(vs);
				if (!E) {
					E = db.insert(vs, db.size());
				}
				t.indices[j] = E->get();
				if (j == 0) {
					bw[i].bounds = AABB(vs, Vector3());
				} else {
					bw[i].bounds.expand_to(vs);
				}
			}
			t.normal = Face3(v[0], v[1], v[2]).get_plane(CLOCKWISE).get_normal();
			bw[i].left = -1;
			bw[i].right = -1;
			bw[i].face_index = i;
			bw[i].center = bw[i].bounds.position + bw[i].bounds.size * 0.5;
		}

		if (vertices.resize(db.size()) != OK) {
			return;
		}
		PoolVector<Vector3>::Write vw = vertices.write();
		for (Map<Vector3, int>::Element *E = db.front(); E; E = E->next()) {
			vw[E->get()] = E->key();
		}

		Vector<BVH *> leaves;
		leaves.resize(fc);
		BVH **leafptrs = leaves.ptrw();
		for (int i = 0; i < fc; i++) {
			leafptrs[i] = &bw[i];
		}
		max_depth = 0;
		_create_bvh(bw.ptr(), leafptrs, 0, fc, 1, max_depth, node_count);
	}

	if (bvh.resize(node_count) != OK) {
		return;
	}
	valid = true;
}

PoolVector<Face3> TriangleMesh::get_faces() const {
	if (!valid) {
		return PoolVector<Face3>();
	}
	PoolVector<Face3> faces;
	const int ts = triangles.size();
	if (faces.resize(ts) != OK) {
		return PoolVector<Face3>();
	}
	PoolVector<Face3>::Write w = faces.write();
	PoolVector<Triangle>::Read r = triangles.read();
	PoolVector<Vector3>::Read rv = vertices.read();
	for (int i = 0; i < ts; i++) {
		for (int j = 0; j < 3; j++) {
			w[i].vertices[j] = rv[r[i].indices[j]];
		}
	}
	return faces;
}

template <class TestBox, class HitFace>
bool TriangleMesh::_intersect_nearest(const Vector3 &p_dir, real_t p_far, TestBox p_test_box, HitFace p_hit_face, Vector3 &r_point, Vector3 &r_normal) const {
	if (!valid) {
		return false;
	}
	PoolVector<Triangle>::Read trianglesr = triangles.read();
	PoolVector<Vector3>::Read verticesr = vertices.read();
	PoolVector<BVH>::Read bvhr = bvh.read();
	const Triangle *triangleptr = trianglesr.ptr();
	const Vector3 *vertexptr = verticesr.ptr();

	real_t d = p_far;
	bool inters = false;
	walk_bvh(bvhr.ptr(), bvh.size() - 1, max_depth, p_test_box, [&](int p_face) {
		const Triangle &s = triangleptr[p_face];
		Face3 f3(vertexptr[s.indices[0]], vertexptr[s.indices[1]], vertexptr[s.indices[2]]);
		Vector3 res;
		if (p_hit_face(f3, res)) {
			real_t nd = p_dir.dot(res);
			if (nd < d) {
				d = nd;
				r_point = res;
				r_normal = f3.get_plane(CLOCKWISE).get_normal();
				inters = true;
			}
		}
	});

	if (inters && p_dir.dot(r_normal) > 0) {
		r_normal = -r_normal;
	}
	return inters;
}

bool TriangleMesh::intersect_segment(const Vector3 &p_begin, const Vector3 &p_end, Vector3 &r_point, Vector3 &r_normal) const {
	return _intersect_nearest(
			(p_end - p_begin).normalized(), 1e10,
			[&](const AABB &p_box) { return p_box.intersects_segment(p_begin, p_end); },
			[&](const Face3 &p_face, Vector3 &r_hit) { return p_face.intersects_segment(p_begin, p_end, &r_hit); },
			r_point, r_normal);
}

bool TriangleMesh::intersect_ray(const Vector3 &p_begin, const Vector3 &p_dir, Vector3 &r_point, Vector3 &r_normal) const {
	return _intersect_nearest(
			p_dir, 1e20,
			[&](const AABB &p_box) { return p_box.intersects_ray(p_begin, p_dir); },
			[&](const Face3 &p_face, Vector3 &r_hit) { return p_face.intersects_ray(p_begin, p_dir, &r_hit); },
			r_point, r_normal);
}

Vector3 TriangleMesh::get_area_normal(const AABB &p_aabb) const {
	if (!valid) {
		return Vector3();
	}
	PoolVector<Triangle>::Read trianglesr = triangles.read();
	PoolVector<BVH>::Read bvhr = bvh.read();
	const Triangle *triangleptr = trianglesr.ptr();

	Vector3 sum;
	int count = 0;
	walk_bvh(
			bvhr.ptr(), bvh.size() - 1, max_depth,
			[&](const AABB &p_box) { return p_box.intersects(p_aabb); },
			[&](int p_face) {
				sum += triangleptr[p_face].normal;
				count++;
			});
	if (count == 0) {
		return Vector3();
	}
	return sum * ((real_t)1.0 / count);
}
