#include "core/io/resource_fixture.h"

#include "core/class_db.h"
#include "core/os/file_access.h"
#include "core/project_settings.h"

namespace {

String _file_text(const String &p_path, Error &r_error) {
	FileAccess *f = FileAccess::open(p_path, FileAccess::READ, &r_error);
	if (!f) {
		return String();
	}
	std::string bytes(f->get_len(), '\0');
	f->get_buffer(reinterpret_cast<uint8_t *>(&bytes[0]), bytes.size());
	memdelete(f);
	return String::utf8(bytes.c_str());
}

} // namespace

void TestResource::_bind_methods() {
	ClassDB::bind_method(D_METHOD("set_value", "value"), &TestResource::set_value);
	ClassDB::bind_method(D_METHOD("get_value"), &TestResource::get_value);
	ClassDB::bind_method(D_METHOD("set_sub", "sub"), &TestResource::set_sub);
	ClassDB::bind_method(D_METHOD("get_sub"), &TestResource::get_sub);
	ClassDB::bind_method(D_METHOD("set_sub2", "sub"), &TestResource::set_sub2);
	ClassDB::bind_method(D_METHOD("get_sub2"), &TestResource::get_sub2);
	ADD_PROPERTY(PropertyInfo(Variant::INT, "value"), "set_value", "get_value");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub", "get_sub");
	ADD_PROPERTY(PropertyInfo(Variant::OBJECT, "sub2", PROPERTY_HINT_RESOURCE_TYPE, "Resource"), "set_sub2", "get_sub2");
}

void TestOwner::_bind_methods() {
	ClassDB::bind_method(D_METHOD("resource_changed", "resource"), &TestOwner::resource_changed);
}

void register_resource_test_classes() {
	static bool registered = false;
	if (registered) {
		return;
	}
	ClassDB::register_class<Resource>();
	ClassDB::register_class<TestResource>();
	ClassDB::register_class<TestOwner>();
	registered = true;
}

Ref<TestResource> make_test_resource(int p_value) {
	Ref<TestResource> r;
	r.instance();
	r->set_value(p_value);
	return r;
}

// --- TstLoader ---

RES TstLoader::load(const String &p_path, const String &p_original_path, Error *r_error) {
	loads++;
	last_path = p_path;
	last_original_path = p_original_path;
	Error err;
	String text = _file_text(p_path, err);
	if (err == OK && (fail || text.strip_edges() == "fail")) {
		err = ERR_FILE_CORRUPT;
	}
	if (r_error) {
		*r_error = err;
	}
	if (err != OK) {
		return RES();
	}
	return make_test_resource(text.strip_edges().to_int());
}

void TstLoader::get_recognized_extensions(List<String> *p_extensions) const {
	for (const std::string &e : extensions) {
		p_extensions->push_back(String::utf8(e.c_str()));
	}
}

bool TstLoader::handles_type(const String &p_type) const {
	return ClassDB::is_parent_class(type, p_type);
}

String TstLoader::get_resource_type(const String &p_path) const {
	return recognize_path(p_path) ? type : String();
}

void TstLoader::get_dependencies(const String &p_path, List<String> *p_dependencies, bool p_add_types) {
	for (const std::string &d : dependencies) {
		p_dependencies->push_back(String::utf8(d.c_str()));
	}
}

// --- TstSaver ---

Error TstSaver::save(const String &p_path, const RES &p_resource, uint32_t p_flags) {
	saves++;
	saved_to = p_path;
	path_during_save = p_resource->get_path();
	cached_during_save = ResourceCache::get(path_during_save);
	if (result != OK) {
		return result;
	}
	FileAccess *f = FileAccess::open(p_path, FileAccess::WRITE);
	if (!f) {
		return ERR_CANT_CREATE;
	}
	f->store_string(itos(Ref<TestResource>(p_resource)->get_value()));
	memdelete(f);
	return OK;
}

bool TstSaver::recognize(const RES &p_resource) const {
	return Ref<TestResource>(p_resource).is_valid();
}

void TstSaver::get_recognized_extensions(const RES &p_resource, List<String> *p_extensions) const {
	for (const std::string &e : extensions) {
		p_extensions->push_back(String::utf8(e.c_str()));
	}
}

// --- ResourceFilesTest ---

void ResourceFilesTest::SetUp() {
	IoFilesTest::SetUp();
	register_resource_test_classes();
	project = memnew(ScopedProject(String::utf8(tmp.c_str())));
	ResourceLoader::add_resource_format_loader(&tst);
}

void ResourceFilesTest::TearDown() {
	ResourceLoader::remove_resource_format_loader(&tst);
	ResourceLoader::clear_path_remaps();
	ResourceLoader::clear_translation_remaps();
	memdelete(project);
	EXPECT_EQ(ResourceCache::get_cached_resource_count(), 0);
	IoFilesTest::TearDown();
}
