import Placeholder from "./Placeholder";

export default function AdminPanel() {
  return <Placeholder name="AdminPanel" />;
}
