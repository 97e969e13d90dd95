import PackContentsTab, { type PackTabTexts } from "./PackContentsTab";

const TEXTS: PackTabTexts = {
  kind: "resourcepack",
  tab: "resourcepacks",
  heading: "Resource Packs",
  description: "Activa o desactiva resource packs opcionales de tu modpack.",
  loading: "Cargando resource packs...",
  optionalTitle: "Resource Packs Opcionales",
  optionalText: "Puedes activar o desactivar estos resource packs según tu preferencia.",
  optionalEmpty: "No hay resource packs opcionales disponibles.",
  requiredTitle: "Resource Packs Requeridos",
  requiredText: "Estos resource packs son obligatorios para el modpack.",
  emoji: "🎨",
};

export default function ResourcePacksTab() {
  return <PackContentsTab texts={TEXTS} />;
}
