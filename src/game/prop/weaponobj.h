// Weapon objects, hats and ammunition boxes made at run time from three
// fixed pools (the least visible reused when a pool is full), arming a
// character, hats, the proximity-mine table, the search for a thrown
// weapon, and the muzzle flash of a weapon model.
#pragma once

#include "console/os.h"
#include "game/model/gamemath.h"
#include "game/prop/objdamage.h"
#include "game/prop/prop.h"
#include "game/prop/setupfile.h"

struct ChrRecord;
struct ModelFileHeader;

#define WEAPON_SLOTS 30
#define HAT_SLOTS 10
#define AMMO_CRATE_POOL 20
#define PROPFLAG_WEAPON_LEFTHANDED 0x10000000u
#define PROPFLAG_CONCEAL_GUN 0x20000000u
#define PROPFLAG_IS_DOUBLE 0x80000000u
// Model switch nodes a held weapon hangs on (right, left) and a hat on.
#define CHR_SWITCH_RIGHTHAND 3
#define CHR_SWITCH_LEFTHAND 5
#define CHR_SWITCH_HEAD 6
#define MODEL_ROCKETLAUNCHER 211
#define HAT_MODEL_FIRST 212
#define HAT_MODEL_LAST 223
#define HATTYPE_OTHER (-1)
#define PROXMINE_RANGE_SQ 62500.0f
#define OBJ_TEMPLATE_DAMAGE 1000.0f

typedef ObjectRecord HatRecord;

// The skeleton of weapon models that carry a muzzle flash: their switch
// node 0 (a gunfire node, a 16-bit word) and switch node 2 (a toggle, a
// 32-bit word) show it.
extern struct ModelSkeleton skeleton_prop_weapon;

extern WeaponObjRecord g_WeaponSlots[WEAPON_SLOTS];
extern s32 g_NextWeaponSlot;
extern HatRecord g_HatSlots[HAT_SLOTS];
extern s32 g_NextHatSlot;
extern AmmoCrateRecord g_AmmoCrates[AMMO_CRATE_POOL];

// A setup's collectable weapon: its object and prop from its model, a
// weapon prop with the muzzle flash hidden.
PropRecord *weaponObjInit(WeaponObjRecord *weapon, struct ModelFileHeader *header);
// Every slot free, cursors at 0 (stage load).
void weaponPoolsReset(void);
// A weapon prop's walk-over test: the object's own (pickup.h).
s32 weaponTickPlayer(PropRecord *prop);
WeaponObjRecord *weaponCreate(s32 needProp, s32 needModel, struct ModelFileHeader *file);
WeaponObjRecord *weaponCreateAny(void);
HatRecord *hatCreate(s32 needProp, s32 needModel, struct ModelFileHeader *file);
HatRecord *hatCreateAny(void);
AmmoCrateRecord *ammocrateAllocate(void);
// Fills a box from the magazine template: the model and ammunition type.
void ammocrateInitBox(AmmoCrateRecord *box, s32 model, s32 ammoType);

// A new weapon in the character's hand; null (everything taken given back)
// when it cannot be had or the hand is full.
PropRecord *something_with_generating_object(struct ChrRecord *chr, s32 model, s32 item, u32 flags,
                                             WeaponObjRecord *weapon, struct ModelFileHeader *file);
// The AI's way to arm a character (enemy rockets turn guns into launchers).
PropRecord *chrGiveWeapon(struct ChrRecord *chr, s32 model, s32 item, u32 flags);
ObjectRecord *create_new_item_instance_of_model(s32 model, s32 item);
// Puts the weapon in a hand: 1 when it was equipped (or carried concealed).
s32 chrEquipWeapon(WeaponObjRecord *weapon, struct ChrRecord *chr);
void weaponInitForChr(WeaponObjRecord *weapon, struct ChrRecord *chr, struct ModelFileHeader *file, PropRecord *prop,
                      struct Model *model);
void weaponSetGunfireVisible(PropRecord *prop, s32 on);
s32 weaponIsGunfireVisible(PropRecord *prop);
// The hat kind of a hat prop by its model (HATTYPE_OTHER for any other).
s32 get_hat_model(PropRecord *prop);
void hatApplyToChr(HatRecord *hat, struct ChrRecord *chr, struct ModelFileHeader *file, PropRecord *prop,
                   struct Model *model);
// A setup's weapon in the hand of the character that holds it: its damage
// from 16.16 fixed point, its model loaded, then weaponInitForChr (nothing,
// with a line, without a model).
void weaponAssignFromSetup(WeaponObjRecord *weapon, struct ChrRecord *chr);
// A setup's hat on the character's head: its damage from 16.16 fixed point,
// its model loaded, then hatApplyToChr (nothing, with a line, without a model).
void hatAssignToChr(HatRecord *hat, struct ChrRecord *chr);
PropRecord *hatCreateForChr(struct ChrRecord *chr, s32 model, u32 flags);
// A hat that leaves the head is no longer the one the character wears
// (`handle_positiondata_hat`).
void chrForgetHat(struct ChrRecord *chr, PropRecord *prop);
// The character's prop among the active props, or null.
PropRecord *chrFindProp(struct ChrRecord *chr);

void add_obj_to_temp_proxmine_table(PropRecord *mine);
void remove_obj_from_temp_proxmine_table(PropRecord *mine);
// Waiting proximity mines nearer than 250 units go off.
void detonate_proxmine_In_range(const coord3d *pos);
// A weapon prop of the item not in flight, searched from the tail of the
// active list through each prop's descendants; null none.
WeaponObjRecord *weaponFindThrown(s32 item);
WeaponObjRecord *check_if_entry_is_collectable(s32 item, PropRecord *prop);
void objSetCollisionEnabled(PropRecord *prop, s32 on);
// Every collision list of the object's model whose current vertices are a
// private copy gives it back and draws the model's own again.
void objModelFreeVertexCopies(ObjectRecord *obj);
void modelFreeVertexCopies(struct Model *model);
