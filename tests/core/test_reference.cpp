#include "core/reference.h"
#include "core/rid.h"
#include "core/script_language.h"

#include "core/core_fixture.h"
#include "support/error_capture.h"

#include <gtest/gtest.h>

namespace {

int deletions = 0;

class Counted : public Reference {
	ZVCLASS(Counted, Reference);

public:
	~Counted() { deletions++; }
};

class OtherCounted : public Reference {
	ZVCLASS(OtherCounted, Reference);
};

Variant::Type watched_type = Variant::NIL;
bool watched_null = false;

// Asks its weak reference for the object while the object is being
// deleted.
class SelfWatcher : public Reference {
	ZVCLASS(SelfWatcher, Reference);

protected:
	void _notification(int p_what) {
		if (p_what == NOTIFICATION_PREDELETE) {
			Variant seen = weak->get_ref();
			watched_type = seen.get_type();
			watched_null = (Object *)seen == nullptr;
		}
	}

public:
	Ref<WeakRef> weak;
};

// Keeps its owner alive while `keep` is set, and counts the calls.
class KeepAliveScript : public ScriptInstance {
public:
	bool keep = true;
	int increments = 0;
	int decrements = 0;
	void notification(int p_what) override {}
	void refcount_incremented() override { increments++; }
	bool refcount_decremented() override {
		decrements++;
		return !keep;
	}
};

} // namespace

TEST(Reference, FirstRefAdoptsTheInitialCount) {
	deletions = 0;
	Counted *c = memnew(Counted);
	EXPECT_EQ(c->reference_get_count(), 1);
	{
		Ref<Counted> r(c);
		EXPECT_EQ(c->reference_get_count(), 1);
		EXPECT_EQ(r.ptr(), c);
	}
	EXPECT_EQ(deletions, 1);
}

TEST(Reference, TwoRefsFromOnePointerCountTwo) {
	deletions = 0;
	Counted *c = memnew(Counted);
	Ref<Counted> first(c);
	Ref<Counted> second(c);
	EXPECT_EQ(c->reference_get_count(), 2);
	Ref<Counted> copy = second;
	EXPECT_EQ(c->reference_get_count(), 3);
	first.unref();
	copy.unref();
	EXPECT_EQ(deletions, 0);
	EXPECT_TRUE(first.is_null());
	second.unref();
	EXPECT_EQ(deletions, 1);
}

TEST(Reference, InstanceAndAssignmentReleaseTheOldObject) {
	deletions = 0;
	Ref<Counted> r;
	r.instance();
	ASSERT_TRUE(r.is_valid());
	EXPECT_EQ(r->reference_get_count(), 1);
	r.instance();
	EXPECT_EQ(deletions, 1);

	Ref<Counted> same = r;
	same = r;
	EXPECT_EQ(r->reference_get_count(), 2);
	same = Ref<Counted>();
	EXPECT_EQ(r->reference_get_count(), 1);
	r = Ref<Counted>();
	EXPECT_EQ(deletions, 2);
}

TEST(Reference, RefFromOtherHoldersCastsToItsClass) {
	deletions = 0;
	Ref<Counted> counted;
	counted.instance();
	Ref<OtherCounted> other;
	other.instance();

	Ref<Reference> base = counted;
	EXPECT_EQ(base.ptr(), counted.ptr());
	EXPECT_EQ(counted->reference_get_count(), 2);

	Ref<Counted> from_ptr(counted.get_ref_ptr());
	EXPECT_EQ(from_ptr.ptr(), counted.ptr());
	Ref<Counted> wrong_class(other.get_ref_ptr());
	EXPECT_TRUE(wrong_class.is_null());

	// Another class empties the holder and releases what it held.
	base = other;
	EXPECT_EQ(base.ptr(), other.ptr());
	EXPECT_EQ(counted->reference_get_count(), 2);
	from_ptr = other.get_ref_ptr();
	EXPECT_TRUE(from_ptr.is_null());
	EXPECT_EQ(counted->reference_get_count(), 1);
	counted.unref();
	EXPECT_EQ(deletions, 1);
}

TEST(Reference, RefFromVariantTakesOnlyItsClass) {
	deletions = 0;
	Ref<Counted> counted;
	counted.instance();
	Variant v = counted;
	EXPECT_EQ(counted->reference_get_count(), 2);

	Ref<Counted> from_value = v;
	EXPECT_EQ(from_value.ptr(), counted.ptr());
	EXPECT_EQ(counted->reference_get_count(), 3);

	Ref<OtherCounted> other = v;
	EXPECT_TRUE(other.is_null());

	from_value = Variant(5);
	EXPECT_TRUE(from_value.is_null());
	EXPECT_EQ(counted->reference_get_count(), 2);

	counted.unref();
	EXPECT_EQ(deletions, 0);
	v = Variant();
	EXPECT_EQ(deletions, 1);
}

TEST(Reference, RefPtrCountsLikeARef) {
	deletions = 0;
	Counted *c = memnew(Counted);
	Ref<Counted> owner(c);
	RefPtr a = owner.get_ref_ptr();
	EXPECT_FALSE(a.is_null());
	EXPECT_EQ(c->reference_get_count(), 2);
	RefPtr b = a;
	EXPECT_TRUE(a == b);
	EXPECT_EQ(c->reference_get_count(), 3);
	b = a;
	EXPECT_EQ(c->reference_get_count(), 3);
	b = RefPtr();
	EXPECT_TRUE(b.is_null());
	EXPECT_EQ(c->reference_get_count(), 2);
	owner.unref();
	EXPECT_EQ(deletions, 0);
	a.unref();
	EXPECT_TRUE(a.is_null());
	EXPECT_EQ(deletions, 1);
}

TEST(Reference, RefPtrOfAPlainReferenceHasNoRid) {
	Ref<Counted> r;
	r.instance();
	EXPECT_FALSE(r.get_ref_ptr().get_rid().is_valid());
	EXPECT_FALSE(RefPtr().get_rid().is_valid());
}

TEST(Reference, ScriptInstanceSeesEveryCountChange) {
	deletions = 0;
	Counted *c = memnew(Counted);
	KeepAliveScript *script = memnew(KeepAliveScript);
	Ref<OtherCounted> script_resource;
	script_resource.instance();
	c->set_script_and_instance(script_resource.get_ref_ptr(), script);

	EXPECT_TRUE(c->reference());
	EXPECT_EQ(script->increments, 1);
	EXPECT_FALSE(c->unreference());
	EXPECT_EQ(script->decrements, 1);

	// Released to 0, but the script keeps the object alive.
	EXPECT_FALSE(c->unreference());
	EXPECT_EQ(script->decrements, 2);
	EXPECT_EQ(c->reference_get_count(), 0);
	EXPECT_EQ(deletions, 0);
	// Nothing can take a reference at 0 any more.
	EXPECT_FALSE(c->reference());
	EXPECT_EQ(script->increments, 1);
	EXPECT_TRUE(Ref<Counted>(c).is_null());

	memdelete(c);
	EXPECT_EQ(deletions, 1);
}

TEST(WeakRef, ClassDeclaration) {
	Ref<WeakRef> w;
	w.instance();
	EXPECT_EQ(w->get_class(), String("WeakRef"));
	EXPECT_TRUE(w->is_class("Reference"));
	EXPECT_TRUE(w->is_class("Object"));
	EXPECT_FALSE(w->is_class("Resource"));
}

TEST(WeakRef, FindsTheObjectOnlyWhileItLives) {
	Ref<WeakRef> w;
	w.instance();
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	Object *plain = memnew(Object);
	w->set_obj(plain);
	Variant v = w->get_ref();
	EXPECT_EQ(v.get_type(), Variant::OBJECT);
	EXPECT_EQ((Object *)v, plain);
	EXPECT_FALSE(v.is_ref());
	v = Variant();
	memdelete(plain);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	w->set_obj(nullptr);
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);

	Ref<Counted> counted;
	counted.instance();
	w->set_ref(counted);
	v = w->get_ref();
	EXPECT_TRUE(v.is_ref());
	EXPECT_EQ(counted->reference_get_count(), 2);
	v = Variant();
	counted.unref();
	EXPECT_EQ(w->get_ref().get_type(), Variant::NIL);
}

TEST(WeakRef, AdoptsANeverHeldReference) {
	deletions = 0;
	Counted *c = memnew(Counted);
	Ref<WeakRef> w;
	w.instance();
	w->set_obj(c);
	Variant v = w->get_ref();
	EXPECT_EQ(c->reference_get_count(), 1);
	EXPECT_EQ(deletions, 0);
	v = Variant();
	EXPECT_EQ(deletions, 1);
}

TEST(WeakRef, ObjectBeingDeletedGivesANullObjectValue) {
	watched_type = Variant::NIL;
	watched_null = false;
	SelfWatcher *s = memnew(SelfWatcher);
	Ref<WeakRef> weak;
	weak.instance();
	weak->set_obj(s);
	s->weak = weak;
	Ref<SelfWatcher> owner(s);
	owner.unref();
	EXPECT_EQ(watched_type, Variant::OBJECT);
	EXPECT_TRUE(watched_null);
	EXPECT_EQ(weak->get_ref().get_type(), Variant::NIL);
}
