#ifndef MODULES_DDS_REGISTER_TYPES_H
#define MODULES_DDS_REGISTER_TYPES_H

// The dds module: the DDS texture loader.
void register_dds_types();
void unregister_dds_types();

#endif // MODULES_DDS_REGISTER_TYPES_H
