// The packed data container: the bytes become its buffer, then every
// element reachable from the root is read and iterated.

#include "fuzz_common.h"

#include "core/packed_data_container.h"
#include "core/array.h"
#include "core/class_db.h"

namespace {

void register_classes() {
	static bool registered = false;
	if (registered) {
		return;
	}
	registered = true;
	ClassDB::register_class<PackedDataContainer>();
	ClassDB::register_virtual_class<PackedDataContainerRef>();
}

// Reads elements of a container view, going down a few levels. The budget
// is shared: an element may point back at its own container, so reading is
// bounded in total, not per level.
template <class T>
void walk(const T *p_container, int p_depth, int &r_budget) {
	int count = p_container->size();
	if (p_depth > 8) {
		return;
	}
	for (int i = 0; i < count && r_budget > 0; i++, r_budget--) {
		bool valid = false;
		Variant element = p_container->getvar(i, &valid);
		Object *object = element;
		PackedDataContainerRef *ref = Object::cast_to<PackedDataContainerRef>(object);
		if (ref) {
			walk(ref, p_depth + 1, r_budget);
		}
	}
	p_container->getvar("key");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *p_data, size_t p_size) {
	fuzz_init();
	register_classes();
	PoolVector<uint8_t> bytes;
	bytes.resize(p_size);
	{
		PoolVector<uint8_t>::Write w = bytes.write();
		for (size_t i = 0; i < p_size; i++) {
			w[i] = p_data[i];
		}
	}
	Ref<PackedDataContainer> container;
	container.instance();
	// The stored buffer goes in as it would from a saved resource.
	container->set("__data__", bytes);
	int budget = 256;
	walk(container.ptr(), 0, budget);

	Array iter;
	iter.push_back(Variant());
	Variant more = container->_iter_init(iter);
	for (int i = 0; i < 64 && bool(more); i++) {
		container->_iter_get(iter[0]);
		more = container->_iter_next(iter);
	}
	return 0;
}
