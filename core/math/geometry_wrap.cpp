// Voxel wrapping, separation into connected objects and atlas packing.

#include "core/math/geometry.h"

#include "core/math/aabb.h"

#include <cstring>

// --- Voxel wrapping ---

// Cell byte: bit 0 solid, bit 1 outside, bits 2-4 the outside fill's next
// neighbour to try, bits 5-7 the move back to where the fill came from.
enum {
	CELL_SOLID = 1,
	CELL_OUTSIDE = 2,
	CELL_STEP_SHIFT = 2,
	CELL_STEP_MASK = 7 << CELL_STEP_SHIFT,
	CELL_BACK_SHIFT = 5,
	CELL_BACK_MASK = 7 << CELL_BACK_SHIFT,
	// Moves, for both fields: 1 y+1, 2 y-1, 3 x+1, 4 x-1, 5 z+1, 6 z-1.
	CELL_STEP_DONE = 7,
	CELL_BACK_FIRST = 7,
};

static void _plot_face(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, const Vector3 &p_voxelsize, const Face3 &p_face) {
	AABB aabb(Vector3(x, y, z), Vector3(len_x, len_y, len_z));
	aabb.position = aabb.position * p_voxelsize;
	aabb.size = aabb.size * p_voxelsize;
	if (!p_face.intersects_aabb(aabb)) {
		return;
	}
	if (len_x == 1 && len_y == 1 && len_z == 1) {
		p_cell_status[x][y][z] = CELL_SOLID;
		return;
	}

	// Halve every axis of two or more cells; first halves first.
	const int div_x = len_x > 1 ? 2 : 1;
	const int div_y = len_y > 1 ? 2 : 1;
	const int div_z = len_z > 1 ? 2 : 1;
	for (int i = 0; i < div_x; i++) {
		int nx = i ? x + len_x / 2 : x;
		int nlen_x = div_x == 1 ? len_x : (i ? len_x - len_x / 2 : len_x / 2);
		for (int j = 0; j < div_y; j++) {
			int ny = j ? y + len_y / 2 : y;
			int nlen_y = div_y == 1 ? len_y : (j ? len_y - len_y / 2 : len_y / 2);
			for (int k = 0; k < div_z; k++) {
				int nz = k ? z + len_z / 2 : z;
				int nlen_z = div_z == 1 ? len_z : (k ? len_z - len_z / 2 : len_z / 2);
				_plot_face(p_cell_status, nx, ny, nz, nlen_x, nlen_y, nlen_z, p_voxelsize, p_face);
			}
		}
	}
}

// Depth-first fill from one cell through cells neither solid nor outside,
// keeping its stack in the cell bytes.
static void _mark_outside(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z) {
	if (p_cell_status[x][y][z] & (CELL_SOLID | CELL_OUTSIDE)) {
		return;
	}
	p_cell_status[x][y][z] = CELL_BACK_FIRST << CELL_BACK_SHIFT;

	// Per move 1..6, forward or back: the offset, and the back value of the
	// cell a forward move enters.
	static const int move[7][3] = { { 0, 0, 0 }, { 0, 1, 0 }, { 0, -1, 0 }, { 1, 0, 0 }, { -1, 0, 0 }, { 0, 0, 1 }, { 0, 0, -1 } };
	static const uint8_t back_of[7] = { 0, 2, 1, 4, 3, 6, 5 };

	while (true) {
		uint8_t &c = p_cell_status[x][y][z];
		int step = (c & CELL_STEP_MASK) >> CELL_STEP_SHIFT;
		if (step == 0) {
			c |= CELL_OUTSIDE;
		}
		if (step < CELL_STEP_DONE) {
			step++;
			c = (c & ~CELL_STEP_MASK) | (step << CELL_STEP_SHIFT);
		}

		if (step == CELL_STEP_DONE) {
			// Back to where the fill came from, by the move the cell records.
			int back = (c & CELL_BACK_MASK) >> CELL_BACK_SHIFT;
			if (back == CELL_BACK_FIRST) {
				return;
			}
			ERR_FAIL_COND(back < 1 || back > 6);
			x += move[back][0];
			y += move[back][1];
			z += move[back][2];
			ERR_FAIL_COND(x < 0 || x >= len_x || y < 0 || y >= len_y || z < 0 || z >= len_z);
			continue;
		}

		int nx = x + move[step][0];
		int ny = y + move[step][1];
		int nz = z + move[step][2];
		if (nx < 0 || nx >= len_x || ny < 0 || ny >= len_y || nz < 0 || nz >= len_z) {
			continue;
		}
		if (p_cell_status[nx][ny][nz] & (CELL_SOLID | CELL_OUTSIDE)) {
			continue;
		}
		x = nx;
		y = ny;
		z = nz;
		p_cell_status[x][y][z] |= back_of[step] << CELL_BACK_SHIFT;
	}
}

// Two triangles for every side of a wrapped cell that faces the outside.
static void _build_faces(uint8_t ***p_cell_status, int x, int y, int z, int len_x, int len_y, int len_z, Vector<Face3> &p_faces) {
	if (p_cell_status[x][y][z] & CELL_OUTSIDE) {
		return;
	}
	// Corners of each side, clockwise seen from the neighbour; corner v is
	// ((v >> 2) & 1, (v >> 1) & 1, v & 1). Sides +x, +y, +z, -x, -y, -z.
	static const int indices[6][4] = {
		{ 7, 6, 4, 5 },
		{ 7, 3, 2, 6 },
		{ 7, 5, 1, 3 },
		{ 0, 2, 3, 1 },
		{ 0, 1, 5, 4 },
		{ 0, 4, 6, 2 },
	};
	for (int i = 0; i < 6; i++) {
		const int sign = i < 3 ? 1 : -1;
		const int nx = x + (i % 3 == 0 ? sign : 0);
		const int ny = y + (i % 3 == 1 ? sign : 0);
		const int nz = z + (i % 3 == 2 ? sign : 0);
		bool outside = nx < 0 || nx >= len_x || ny < 0 || ny >= len_y || nz < 0 || nz >= len_z ||
				(p_cell_status[nx][ny][nz] & CELL_OUTSIDE);
		if (!outside) {
			continue;
		}
		Vector3 q[4];
		for (int j = 0; j < 4; j++) {
			int v = indices[i][j];
			q[j] = Vector3(x + ((v >> 2) & 1), y + ((v >> 1) & 1), z + (v & 1));
		}
		p_faces.push_back(Face3(q[0], q[1], q[2]));
		p_faces.push_back(Face3(q[2], q[3], q[0]));
	}
}

static uint8_t ***alloc_cells(int p_x, int p_y, int p_z) {
	uint8_t ***cells = memnew_arr(uint8_t **, p_x);
	for (int i = 0; i < p_x; i++) {
		cells[i] = memnew_arr(uint8_t *, p_y);
		for (int j = 0; j < p_y; j++) {
			cells[i][j] = memnew_arr(uint8_t, p_z);
			memset(cells[i][j], 0, p_z);
		}
	}
	return cells;
}

static void free_cells(uint8_t ***p_cells, int p_x, int p_y) {
	for (int i = 0; i < p_x; i++) {
		for (int j = 0; j < p_y; j++) {
			memdelete_arr(p_cells[i][j]);
		}
		memdelete_arr(p_cells[i]);
	}
	memdelete_arr(p_cells);
}

// Cells per axis: one per unit up to 20.
static int cells_for(real_t p_size) {
	return p_size < 20 ? int(p_size) + 1 : 20;
}

PoolVector<Face3> Geometry::wrap_geometry(PoolVector<Face3> p_array, real_t *p_error) {
	const int face_count = p_array.size();
	PoolVector<Face3>::Read facesr = p_array.read();
	const Face3 *faces = facesr.ptr();

	AABB bounds;
	for (int i = 0; i < face_count; i++) {
		AABB box(faces[i].vertices[0], Vector3());
		box.expand_to(faces[i].vertices[1]);
		box.expand_to(faces[i].vertices[2]);
		if (i == 0) {
			bounds = box;
		} else {
			bounds.merge_with(box);
		}
	}
	bounds.position -= Vector3(0.01, 0.01, 0.01);
	bounds.size += Vector3(0.02, 0.02, 0.02);

	const int div_x = cells_for(bounds.size.x);
	const int div_y = cells_for(bounds.size.y);
	const int div_z = cells_for(bounds.size.z);
	const Vector3 voxelsize = bounds.size / Vector3(div_x, div_y, div_z);

	uint8_t ***cells = alloc_cells(div_x, div_y, div_z);
	for (int i = 0; i < face_count; i++) {
		Face3 f = faces[i];
		for (int j = 0; j < 3; j++) {
			f.vertices[j] -= bounds.position;
		}
		_plot_face(cells, 0, 0, 0, div_x, div_y, div_z, voxelsize, f);
	}

	// Fill from all six boundary layers.
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(cells, i, j, 0, div_x, div_y, div_z);
			_mark_outside(cells, i, j, div_z - 1, div_x, div_y, div_z);
		}
	}
	for (int i = 0; i < div_z; i++) {
		for (int j = 0; j < div_y; j++) {
			_mark_outside(cells, 0, j, i, div_x, div_y, div_z);
			_mark_outside(cells, div_x - 1, j, i, div_x, div_y, div_z);
		}
	}
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_z; j++) {
			_mark_outside(cells, i, 0, j, div_x, div_y, div_z);
			_mark_outside(cells, i, div_y - 1, j, div_x, div_y, div_z);
		}
	}

	Vector<Face3> shell;
	for (int i = 0; i < div_x; i++) {
		for (int j = 0; j < div_y; j++) {
			for (int k = 0; k < div_z; k++) {
				_build_faces(cells, i, j, k, div_x, div_y, div_z, shell);
			}
		}
	}
	free_cells(cells, div_x, div_y);

	PoolVector<Face3> wrapped;
	wrapped.resize(shell.size());
	PoolVector<Face3>::Write w = wrapped.write();
	for (int i = 0; i < shell.size(); i++) {
		Face3 f = shell[i];
		for (int j = 0; j < 3; j++) {
			f.vertices[j] = f.vertices[j] * voxelsize + bounds.position;
		}
		w[i] = f;
	}
	if (p_error) {
		*p_error = voxelsize.length();
	}
	return wrapped;
}

// --- Separation into connected objects ---

struct _FaceClassify {
	struct Link {
		int face = -1;
		int edge = -1;
	};

	bool valid = false;
	int group = -1;
	Link links[3];
	Face3 triangle;
};

// Links every edge to the one face that runs it the other way; false
// without a report, true after "already linked" for an edge shared thrice.
static bool _connect_faces(_FaceClassify *p_faces, int len, int p_group) {
	for (int i = 0; i < len; i++) {
		for (int j = 0; j < 3; j++) {
			p_faces[i].links[j] = _FaceClassify::Link();
		}
	}
	bool error = false;
	for (int i = 0; i < len && !error; i++) {
		if (p_faces[i].group != p_group) {
			continue;
		}
		for (int j = i + 1; j < len && !error; j++) {
			if (p_faces[j].group != p_group) {
				continue;
			}
			for (int k = 0; k < 3 && !error; k++) {
				const Vector3 &vi1 = p_faces[i].triangle.vertices[k];
				const Vector3 &vi2 = p_faces[i].triangle.vertices[(k + 1) % 3];
				for (int l = 0; l < 3; l++) {
					const Vector3 &vj2 = p_faces[j].triangle.vertices[l];
					const Vector3 &vj1 = p_faces[j].triangle.vertices[(l + 1) % 3];
					if (!(vi1.distance_to(vj1) < 0.00001 && vi2.distance_to(vj2) < 0.00001)) {
						continue;
					}
					if (p_faces[i].links[k].face != -1 || p_faces[j].links[l].face != -1) {
						ERR_PRINT("already linked\n");
						error = true;
						break;
					}
					p_faces[i].links[k].face = j;
					p_faces[i].links[k].edge = l;
					p_faces[j].links[l].face = i;
					p_faces[j].links[l].edge = k;
				}
			}
		}
	}
	for (int i = 0; i < len; i++) {
		p_faces[i].valid = true;
		for (int j = 0; j < 3; j++) {
			if (p_faces[i].links[j].face == -1) {
				p_faces[i].valid = false;
			}
		}
	}
	return error;
}

// Numbers every face reachable from p_index with p_group, depth first in
// link order. An explicit stack instead of recursion: a group nests as deep
// as it has faces. An unlinked edge is reported once and ends the walk of
// that face's remaining links only.
static bool _group_face(_FaceClassify *p_faces, int len, int p_index, int p_group) {
	if (p_faces[p_index].group >= 0) {
		return false;
	}
	p_faces[p_index].group = p_group;

	struct Frame {
		int face;
		int link;
	};
	Vector<Frame> stack;
	stack.push_back({ p_index, 0 });
	while (stack.size()) {
		Frame &top = stack.ptrw()[stack.size() - 1];
		if (top.link == 3) {
			stack.resize(stack.size() - 1);
			continue;
		}
		const int i = top.link++;
		const int next = p_faces[top.face].links[i].face;
		if (next < 0 || next >= len) {
			_err_print_index_error(FUNCTION_STR, __FILE__, __LINE__, next, len, "p_faces[p_index].links[i].face", "len");
			stack.resize(stack.size() - 1);
			continue;
		}
		if (p_faces[next].group >= 0) {
			continue;
		}
		p_faces[next].group = p_group;
		stack.push_back({ next, 0 });
	}
	return true;
}

PoolVector<PoolVector<Face3>> Geometry::separate_objects(PoolVector<Face3> p_array) {
	const int len = p_array.size();
	PoolVector<Face3>::Read r = p_array.read();
	const Face3 *arrayptr = r.ptr();

	Vector<_FaceClassify> fc;
	fc.resize(len);
	_FaceClassify *faces = fc.ptrw();
	for (int i = 0; i < len; i++) {
		faces[i].triangle = arrayptr[i];
	}

	bool error = _connect_faces(faces, len, -1);
	ERR_FAIL_COND_V(error, PoolVector<PoolVector<Face3> >());

	int group = 0;
	for (int i = 0; i < len; i++) {
		if (faces[i].valid && _group_face(faces, len, i, group)) {
			group++;
		}
	}

	PoolVector<PoolVector<Face3>> objects;
	objects.resize(group);
	PoolVector<PoolVector<Face3>>::Write obw = objects.write();
	PoolVector<Face3> *group_faces = obw.ptr();
	for (int i = 0; i < len; i++) {
		if (faces[i].valid && faces[i].group >= 0 && faces[i].group < group) {
			group_faces[faces[i].group].push_back(faces[i].triangle);
		}
	}
	return objects;
}

// --- Atlas packing ---

struct _AtlasWorkRect {
	Size2i size;
	Point2i position;
	int index = 0;
	// Widest first.
	bool operator<(const _AtlasWorkRect &p_r) const { return size.x > p_r.size.x; }
};

struct _AtlasWorkRectResult {
	Vector<_AtlasWorkRect> rects;
	int max_width = 0;
	int max_height = 0;
};

// Lays the rectangles out in rows of width p_width on a skyline, stacking a
// rectangle on the previous one while it stays below the row's first.
static _AtlasWorkRectResult atlas_trial(Vector<_AtlasWorkRect> &r_rects, int p_width) {
	Vector<int> hmax;
	hmax.resize(p_width);
	int *heights = hmax.ptrw();
	for (int j = 0; j < p_width; j++) {
		heights[j] = 0;
	}
	_AtlasWorkRectResult result;
	int ofs = 0;
	int limit_h = 0;
	_AtlasWorkRect *rects = r_rects.ptrw();
	for (int j = 0; j < r_rects.size(); j++) {
		const Size2i &s = rects[j].size;
		if (ofs + s.x > p_width) {
			ofs = 0;
		}
		int from_y = 0;
		for (int k = 0; k < s.x; k++) {
			from_y = MAX(from_y, heights[ofs + k]);
		}
		rects[j].position = Point2i(ofs, from_y);
		const int end_h = from_y + s.y;
		const int end_w = ofs + s.x;
		if (ofs == 0) {
			limit_h = end_h;
		}
		for (int k = 0; k < s.x; k++) {
			heights[ofs + k] = end_h;
		}
		result.max_height = MAX(result.max_height, end_h);
		result.max_width = MAX(result.max_width, end_w);
		if (ofs == 0 || end_h > limit_h) {
			ofs += s.x;
		}
	}
	result.rects = r_rects;
	return result;
}

void Geometry::make_atlas(const Vector<Size2i> &p_rects, Vector<Point2i> &r_result, Size2i &r_size) {
	ERR_FAIL_COND(p_rects.size() == 0);

	Vector<_AtlasWorkRect> wrects;
	wrects.resize(p_rects.size());
	_AtlasWorkRect *w = wrects.ptrw();
	for (int i = 0; i < p_rects.size(); i++) {
		w[i].size = p_rects[i];
		w[i].index = i;
	}
	// Unstable on equal widths, and the layout follows the order it leaves.
	wrects.sort();
	const int widest = wrects[0].size.x;

	Vector<_AtlasWorkRectResult> results;
	for (int i = 0; i <= 12; i++) {
		int width = 1 << i;
		if (widest > width) {
			continue;
		}
		results.push_back(atlas_trial(wrects, width));
	}

	// Closest to square in power-of-two bounds; ties to the narrower trial.
	int best = -1;
	real_t best_aspect = 1e20;
	for (int i = 0; i < results.size(); i++) {
		real_t h = next_power_of_2(results[i].max_height);
		real_t wd = next_power_of_2(results[i].max_width);
		real_t aspect = h > wd ? h / wd : wd / h;
		if (aspect < best_aspect) {
			best = i;
			best_aspect = aspect;
		}
	}
	// Too wide for every trial, or all widths or heights zero.
	ERR_FAIL_COND(best == -1);

	const _AtlasWorkRectResult &chosen = results[best];
	r_result.resize(p_rects.size());
	Point2i *out = r_result.ptrw();
	for (int i = 0; i < chosen.rects.size(); i++) {
		out[chosen.rects[i].index] = chosen.rects[i].position;
	}
	r_size = Size2i(chosen.max_width, chosen.max_height);
}
